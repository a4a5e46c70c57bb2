// Systems without capabilities: nothing to give up.
#include "privilege.h"

namespace qdx {

std::string Drop_Capabilities()
{
    return "";
}

} // namespace qdx
