// Test fixture for the library against the recording driver: a fresh board
// and a freshly released library for every test, and the driver's trace as a
// comparable list of accesses.
#ifndef QDX5100_TESTS_BOARD_FIXTURE_H
#define QDX5100_TESTS_BOARD_FIXTURE_H

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "QDX5100_IO.h"
#include "recording_driver.h"
#include "register_map.h"

struct Access {
    char kind;
    unsigned short port;
    unsigned short value;

    bool operator==(const Access &other) const
    {
        return kind == other.kind && port == other.port && value == other.value;
    }
};

inline Access R(unsigned short port, unsigned short value) { return {'R', port, value}; }
inline Access W(unsigned short port, unsigned short value) { return {'W', port, value}; }

inline std::ostream &operator<<(std::ostream &out, const Access &a)
{
    return out << a.kind << "(0x" << std::hex << a.port << ", 0x" << a.value << std::dec << ")";
}

inline std::vector<Access> Trace()
{
    std::vector<Access> trace;
    for (size_t i = 0; i < Recording_Trace_Size(); ++i) {
        const Recorded_Access a = Recording_Trace_At(i);
        trace.push_back({a.kind, a.port, a.value});
    }
    return trace;
}

// Milliseconds between two recorded accesses.
inline double Millis_Between(size_t first, size_t second)
{
    return (Recording_Trace_At(second).time_ns - Recording_Trace_At(first).time_ns) / 1e6;
}

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Library_Release();
        Recording_Reset();
    }
    void TearDown() override { Library_Release(); }

    // Makes the library ready and forgets the accesses so far.
    static void Bind()
    {
        ASSERT_EQ(Library_Initial(), 1);
        Recording_Clear_Trace();
    }
};

#endif
