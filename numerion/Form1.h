// The calculator window, where code outside numerion includes it.
#pragma once

#include "numerion/app/Form1.h"
