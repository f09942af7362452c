#pragma once

#include <memory>
#include <utility>

// Holds a busy flag of a tab (its spinner, a running submission) from the
// moment it is made until it is released or goes out of scope. A coroutine
// keeps one in its frame, so the flag is cleared on every way out: a screen
// gone meanwhile, an early return, an exception. The tab is not kept alive
// by it: a tab closed meanwhile has no flag left to clear.
class BusyFlag {
public:
    BusyFlag() = default;
    template <typename Owner, typename Base>
    BusyFlag(const std::shared_ptr<Owner> &owner, bool Base::*flag)
        : m_owner(owner), m_flag(owner ? &(static_cast<Base &>(*owner).*flag) : nullptr)
    {
        if (m_flag)
            *m_flag = true;
    }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;
    BusyFlag(BusyFlag &&other) noexcept
        : m_owner(std::move(other.m_owner)), m_flag(std::exchange(other.m_flag, nullptr))
    {
    }
    BusyFlag &operator=(BusyFlag &&other) noexcept
    {
        if (this != &other) {
            release();
            m_owner = std::move(other.m_owner);
            m_flag = std::exchange(other.m_flag, nullptr);
        }
        return *this;
    }
    ~BusyFlag() { release(); }

    // Clears the flag now; later releases do nothing.
    void release()
    {
        if (m_flag && !m_owner.expired())
            *m_flag = false;
        m_flag = nullptr;
        m_owner.reset();
    }
    bool held() const { return m_flag != nullptr; }

private:
    std::weak_ptr<void> m_owner;
    bool *m_flag = nullptr;
};
