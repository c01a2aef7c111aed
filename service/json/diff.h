#pragma once
// The difference between two JSON values, as a JSON value itself, and its application.
//
// A difference is a tree that follows the changed paths only (a "patch"):
//   {"=": V}                      the value becomes V
//   {"m": {K: P, ...}, "x": [K]}  an object: member K changes by patch P (a member the
//                                 old object lacks is added at the end with {"=": V});
//                                 the members named in "x" are removed. Either part may be
//                                 absent. Members keep their places.
//   {"a": [OP, ...]}              an array, by positions in the OLD array, in increasing
//                                 order and not overlapping:
//                                   [i, P]          element i changes by patch P
//                                   [i, n, [V...]]  n elements from i are removed and the
//                                                   values V inserted in their place
// An unchanged value has no patch (diff() returns null).
//
// Documents are persistent trees, so the difference is found by comparing storage
// pointers: untouched lists, chunks of lists and records are the same pointers and cost
// nothing, and one changed lesson among 100,000 is found by comparing one chunk of 64
// and gives a patch of a few hundred bytes.
//
// Applying is strict: a patch that does not fit the value it is applied to (a member
// that is not there, a position past the end) fails instead of guessing, since it was
// made against another value.

#include "service/json/value.h"

#include <optional>

namespace json {

// The patch from `from` to `to`; null when they are equal.
Value diff(const Value &from, const Value &to);

// `from` changed by `patch` (null: unchanged); nullopt with *error when it does not fit.
std::optional<Value> applyDiff(const Value &from, const Value &patch, QString *error = nullptr);

} // namespace json
