# Sourced by the whole-run benchmarks: builds brax and lays out a scratch
# folder ($work) with brax and a BRAX.CFG that converts LIST.3D to LIST.4D.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target brax >/dev/null
work=$(mktemp -d)
cp build/brax "$work/"
printf 'NODELIST3D_1 LIST.3D\r\nNODELIST4D_1 LIST.4D\r\nZONE_1 DETECT\r\nCOMMENTS_1 YES\r\n' >"$work/BRAX.CFG"
