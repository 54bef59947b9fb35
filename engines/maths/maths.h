#pragma once

// The engines' own maths: what the audio paths evaluate per sample, and the
// coefficients they design, without the C library, so that every platform
// renders the same bits. Only the operations that IEEE arithmetic rounds exactly
// (sqrt, fabs, floor and their kin) still come from <cmath>.
#include "engines/maths/decibels.h"
#include "engines/maths/exponential.h"
#include "engines/maths/hyperbolic.h"
#include "engines/maths/trigonometric.h"
