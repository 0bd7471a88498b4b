/*
 * Replaces rand() for the whole process. Each call is counted and takes the next number from a
 * mutex-guarded queue that ScriptedRand fills, falling through to the next rand in symbol order
 * once the queue is empty.
 */
#include "harness/ScriptedRand.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

// Function-local statics are built on first use, so rand works even if called before other statics
// are initialised.
std::mutex& queue_mutex() {
    static std::mutex m;
    return m;
}
std::deque<int>& queue() {
    static std::deque<int> q;
    return q;
}
long calls = 0;

int real_rand() {
    using Fn = int (*)();
    // RTLD_NEXT skips this file's own rand, so the call does not recurse; the lookup happens once.
    static Fn fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "rand"));
    if (!fn) {
        std::fputs("ScriptedRand: glibc's rand not found\n", stderr);
        std::abort();
    }
    return fn();
}

} // namespace

void ScriptedRand::push(const std::vector<int>& numbers) {
    std::lock_guard<std::mutex> lock(queue_mutex());
    queue().insert(queue().end(), numbers.begin(), numbers.end());
}

std::size_t ScriptedRand::remaining() {
    std::lock_guard<std::mutex> lock(queue_mutex());
    return queue().size();
}

void ScriptedRand::clear() {
    std::lock_guard<std::mutex> lock(queue_mutex());
    queue().clear();
}

long rand_calls() {
    std::lock_guard<std::mutex> lock(queue_mutex());
    return calls;
}

// Takes the place of glibc's rand for the game code linked into the tests (and anything else in
// the process that calls it).
extern "C" int rand(void) noexcept {
    {
        std::lock_guard<std::mutex> lock(queue_mutex());
        ++calls;
        if (!queue().empty()) {
            const int n = queue().front();
            queue().pop_front();
            return n;
        }
    }
    // The lock is released first, so the real rand runs without holding the queue mutex.
    return real_rand();
}
