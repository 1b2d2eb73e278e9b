#include <cstdio>

int main() {
    std::fputs("velarix-databuild: not built yet\n", stderr);
    return 0;
}
