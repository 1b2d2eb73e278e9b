#include <cstdio>

int main() {
    std::fputs("velarix-calc: not built yet\n", stderr);
    return 1;
}
