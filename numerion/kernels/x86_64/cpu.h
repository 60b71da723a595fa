// Whether this processor has the instructions the routines of this folder are written in.
#pragma once

namespace bigarith::x86_64 {

// BMI2 (mulx) and ADX (adcx, adox). Asked once; right even when a static constructor asks first.
bool HaveMulx();

}  // namespace bigarith::x86_64
