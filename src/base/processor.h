// What the processor offers beyond what the build assumes. A 32-bit x86
// build assumes an i686 (a Pentium Pro or later: the MinGW-w64 and Debian
// i386 runtimes need one anyway); SSE2 came with the Pentium 4 and the
// Athlon 64, so it is asked for, once, before main. Every x86-64 has it.
#pragma once

namespace brax {

// Start-up code of another file may read it before it is asked: it reads
// false then, and the caller takes its plain path.
extern const bool processorHasSse2;

}  // namespace brax
