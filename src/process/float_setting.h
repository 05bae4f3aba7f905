// The floating-point setting of the run. It depends on the processor, not
// on the operating system.
#pragma once

namespace brax {

// Resets the x87 unit and loads the control word 0x1332: invalid operation,
// division by zero and overflow trap; extended precision, round to nearest.
// SSE exceptions stay masked. Also the first step of every converted
// floating-point fault.
void loadFloatSetting();

}  // namespace brax
