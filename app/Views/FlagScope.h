#pragma once
// Sets a flag for as long as a scope runs, and clears it however the scope
// is left: the sale page's "a dialog is open" and "checkout runs" flags.

namespace ZOLT::Win10::Views {

class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace ZOLT::Win10::Views
