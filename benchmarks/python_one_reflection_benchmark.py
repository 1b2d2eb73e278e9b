#!/usr/bin/python3
"""One reflection from Python, the call of loops and notebooks: Si 1 1 1 at 8.048 keV with
velarix (Structure.reflections, the sample silicon), against xraylib's
Crystal_F_H_StructureFactor and gemmi's StructureFactorCalculatorX (the library's Si.cif,
f' from gemmi.cromer_liberman set once) in the same run, rounds of each taking turns so that
a busy machine weighs on all alike. A peer that is not installed is left out (Debian:
python3-xraylib, python3-gemmi).

Usage: benchmarks/python_one_reflection_benchmark.py [BUILD_DIR]   (default: build)
Targets: velarix at most 5 µs a call and at most 1.5 times xraylib. A benchmark, not a test:
run by hand.
"""

import os
import sys
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(build, "python"))
import velarix  # noqa: E402

ENERGY_KEV = 8.048
CALLS = 2000
ROUNDS = 15

silicon = velarix.read_structure(os.path.join(source, "examples", "silicon.struct"))
calls = {"velarix Structure.reflections": lambda: silicon.reflections(hkl=[1, 1, 1], energy=ENERGY_KEV)}
calls_with_column = {"velarix, and reading absF": lambda: silicon.reflections(hkl=[1, 1, 1],
                                                                               energy=ENERGY_KEV)["absF"]}

try:
    import xraylib
    crystal = xraylib.Crystal_GetCrystal("Si")
    calls["xraylib Crystal_F_H_StructureFactor"] = (
        lambda: xraylib.Crystal_F_H_StructureFactor(crystal, ENERGY_KEV, 1, 1, 1, 1.0, 1.0))
except ImportError:
    print("xraylib is not installed for this Python: left out")

try:
    import gemmi
    small = gemmi.read_small_structure(os.path.join(source, "crystals", "Si.cif"))
    calculator = gemmi.StructureFactorCalculatorX(small.cell)
    fprime, _ = gemmi.cromer_liberman(z=14, energy=ENERGY_KEV * 1000)
    calculator.addends.set(gemmi.Element("Si"), fprime)
    calls["gemmi calculate_sf_from_small_structure"] = (
        lambda: calculator.calculate_sf_from_small_structure(small, (1, 1, 1)))
except ImportError:
    print("gemmi is not installed for this Python: left out")

everything = {**calls, **calls_with_column}
for call in everything.values():
    call()  # the element data and f', f'' at this energy
best = {name: float("inf") for name in everything}
for _ in range(ROUNDS):
    for name, call in everything.items():
        start = time.perf_counter()
        for _ in range(CALLS):
            call()
        best[name] = min(best[name], (time.perf_counter() - start) / CALLS)

ours = best["velarix Structure.reflections"]
peer = best.get("xraylib Crystal_F_H_StructureFactor")
for name, seconds in best.items():
    ratio = f"   {ours / seconds:5.2f} x velarix/this" if name in calls and seconds != ours else ""
    print(f"{name:42s} {seconds * 1e6:8.2f} µs{ratio}")
print(f"target: velarix <= 5 µs ({'met' if ours <= 5e-6 else 'missed'})"
      + (f", <= 1.5 x xraylib ({'met' if ours <= 1.5 * peer else 'missed'}: {ours / peer:.2f} x)" if peer else ""))
