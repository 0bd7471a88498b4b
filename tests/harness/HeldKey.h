/*
 * RAII press of one key: the constructor looks up the keycode through Keys and presses it, and the
 * destructor releases it.
 */
#pragma once

#include "harness/Keys.h"

// Holds one key down for as long as it lives.
class HeldKey {
  public:
    HeldKey(Keys& keys, unsigned long keysym) : keys_(keys), keycode_(keys.keycode_of(keysym)) {
        keys_.press_code(keycode_);
    }
    ~HeldKey() {
        if (keycode_) keys_.release_code(keycode_);
    }
    HeldKey(HeldKey&& other) noexcept : keys_(other.keys_), keycode_(other.keycode_) {
        // A zero keycode marks a moved-from holder, so only the new owner releases the key.
        other.keycode_ = 0;
    }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    HeldKey& operator=(HeldKey&&) = delete;

    int keycode() const { return keycode_; }

  private:
    Keys& keys_;
    int keycode_;
};
