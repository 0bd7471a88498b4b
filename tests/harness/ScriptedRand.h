#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

// The game draws its chance from the C library's rand() and never seeds it. The test binary
// defines rand() itself (ScriptedRand.cpp): while a script is queued, each call returns its next
// number; after that, calls fall through to glibc's own rand, in its own unchanged sequence.
//
//     ScriptedRand script({1, 250, 500, 999}); // the next four rand() calls return these
//
// The queue is emptied when the script dies, so no numbers leak into the next test.
class ScriptedRand {
  public:
    explicit ScriptedRand(std::initializer_list<int> numbers) { push(numbers); }
    explicit ScriptedRand(const std::vector<int>& numbers) { push(numbers); }
    ~ScriptedRand() { clear(); }
    ScriptedRand(const ScriptedRand&) = delete;
    ScriptedRand& operator=(const ScriptedRand&) = delete;

    // Appends more numbers behind those still queued.
    static void push(const std::vector<int>& numbers);
    // Numbers queued and not yet drawn.
    static std::size_t remaining();
    static void clear();
};

// Every rand() call in the process so far, scripted or not.
long rand_calls();
