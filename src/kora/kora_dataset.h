#pragma once
// What the writers and readers of dataset groups share: the kinds and the extremes of a step.
#include <vector>

#include "kora/kora_private.h"

namespace kav {

inline constexpr const char* krp_scalar_kind = "DATASET SCALAR";
inline constexpr const char* krp_vector_kind = "DATASET VECTOR";

// The group's null value: the one-value float dataset "PROPERTIES/nullvalue" (probed quietly).
template <class T>
kr_status krpReadNullValue(hid_t g, T& null, bool& has);

// Minimum and maximum of a scalar step, leaving out the null value, NaNs and (when `taken` is
// given) the values it marks 0; when nothing is left both are the null value. 1, or
// kr_no_values for n < 1.
template <class T>
kr_status krpDatasetMinMax(hid_t g, int n, const T* values, const std::vector<char>* taken,
                           double& vmin, double& vmax);
// The smallest and largest magnitude of n vectors of c components (null components count 0).
template <class T>
kr_status krpVectorMinMax(hid_t g, int n, int c, const T* values, double& vmin, double& vmax);

}  // namespace kav
