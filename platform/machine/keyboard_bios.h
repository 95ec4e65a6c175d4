// platform/machine/keyboard_bios.h — the BIOS keyboard buffer: 15 keys of (scan code,
// character); a key that finds the buffer full is dropped, as the BIOS beeps and drops it.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>

struct BiosKey {
    std::uint8_t scan_code = 0;
    std::uint8_t character = 0;
};

class KeyboardBuffer {
public:
    static constexpr std::size_t capacity = 15;
    bool push(BiosKey key)  // false: full, dropped
    {
        if (keys_.size() >= capacity) return false;
        keys_.push_back(key);
        return true;
    }
    std::optional<BiosKey> pop()
    {
        if (keys_.empty()) return std::nullopt;
        BiosKey k = keys_.front();
        keys_.pop_front();
        return k;
    }
    std::size_t size() const { return keys_.size(); }
    void clear() { keys_.clear(); }

private:
    std::deque<BiosKey> keys_;
};
