// Where the messages of a reader or writer go: into the list its caller gave, which the
// caller shows when the work is done, or, without a list, each as an OK box as it comes
// up (the classic operations, which report their own failures).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/platform.h"

namespace frondel {

using Messages = std::vector<std::string>;

inline void tell(Messages* messages, std::string text) {
    if (messages)
        messages->push_back(std::move(text));
    else
        msgBox(text);
}

}  // namespace frondel
