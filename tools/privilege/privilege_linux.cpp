/*
 * Empties the process's capability sets through libcap, then reads them back and reports success
 * only if nothing is left. A failed step returns its reason at once, leaving the earlier steps in
 * effect.
 */
#include "privilege.h"

#include <sys/capability.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>

namespace qdx {
namespace {

struct Cap_Free {
    void operator()(void *object) const { cap_free(object); }
};
using Caps = std::unique_ptr<std::remove_pointer_t<cap_t>, Cap_Free>;

std::string Failure(const char *what)
{
    // Reads errno, so it must be called before anything else can change it.
    return std::string(what) + ": " + std::strerror(errno);
}

bool Empty(cap_t caps)
{
    const Caps none(cap_init());
    // Failing to allocate the empty set counts as not empty, so an error cannot pass for success.
    return none && cap_compare(caps, none.get()) == 0;
}

bool Ambient_Empty()
{
    if (!CAP_AMBIENT_SUPPORTED())
        return true;
    for (cap_value_t cap = 0; cap < static_cast<cap_value_t>(cap_max_bits()); ++cap) {
        // An error answer is negative and counts as not raised.
        if (cap_get_ambient(cap) > 0)
            return false;
    }
    return true;
}

} // namespace

std::string Drop_Capabilities()
{
    const Caps held(cap_get_proc());
    if (!held)
        return Failure("cannot read the process's capabilities");
    if (Empty(held.get()) && Ambient_Empty())
        return "";

    // Emptying the bounding set takes CAP_SETPCAP, so it goes first.
    cap_flag_value_t setpcap = CAP_CLEAR;
    // The effective flag decides, since the kernel checks that set; without it the bounding set
    // stays as it is.
    if (cap_get_flag(held.get(), CAP_SETPCAP, CAP_EFFECTIVE, &setpcap) == 0 && setpcap == CAP_SET) {
        for (cap_value_t cap = 0; cap < static_cast<cap_value_t>(cap_max_bits()); ++cap) {
            if (cap_drop_bound(cap) != 0)
                return Failure("cannot empty the capability bounding set");
        }
    }
    if (CAP_AMBIENT_SUPPORTED() && cap_reset_ambient() != 0)
        return Failure("cannot clear the ambient capabilities");
    const Caps none(cap_init());
    if (!none || cap_set_proc(none.get()) != 0)
        return Failure("cannot drop the capabilities");
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return Failure("cannot keep debuggers out");

    const Caps left(cap_get_proc());
    if (!left || !Empty(left.get()) || !Ambient_Empty())
        return "capabilities are left after dropping them";
    return "";
}

} // namespace qdx
