/*
 * Both functions reach a thread_local generator, so RuntimeSeed must run on the thread that will
 * draw.
 */
#include "core/math/runtime_random.h"

namespace KS50 {

namespace {

TRuntimeRandom& ThreadGenerator() {
    thread_local TRuntimeRandom generator;
    return generator;
}

}  // namespace

void RuntimeSeed(uint32_t seed) {
    ThreadGenerator().Seed(seed);
}

int RuntimeRand() {
    return ThreadGenerator().Next();
}

}  // namespace KS50
