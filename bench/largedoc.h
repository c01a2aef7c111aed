#pragma once
// A large, deterministic account document for benchmarks and scale tests: a busy studio
// with realistic Russian names, dates over two years and the odd member written by other
// clients (a lesson's `moved`, a lead's `status`).

#include "service/json/value.h"

namespace largedoc {

struct Size {
    int students = 5000;
    int lessons = 100000;
    int leads = 2000;
    int transactions = 5000;
    int rooms = 20;
    int groups = 200;
};

// The same document for the same size, on every run and machine.
json::Value generate(const Size &size = {});

} // namespace largedoc
