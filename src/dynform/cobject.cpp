/*
 * Finds and runs operations by name. callByName and answers both search the table from operations
 * under the key made by operationKey, and define stores under that same key, so letter case cannot
 * separate them.
 */
#include "dynform/cobject.h"

#include <cctype>

#include "support/errors.h"

namespace frondel {

std::string operationKey(std::string_view name) {
    std::string k(name);
    // toupper is undefined for negative values, which a plain char may hold.
    for (auto& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return k;
}

const OperationTable& cObject::operations() const {
    static const OperationTable none;
    return none;
}

std::string cObject::callByName(std::string_view name, const std::vector<std::string>& args) {
    const OperationTable& ops = operations();
    const auto it = ops.find(operationKey(name));
    if (it == ops.end()) throw AppError(err::NoSuchMember);
    return it->second(*this, args);
}

bool cObject::answers(std::string_view name) const {
    const OperationTable& ops = operations();
    return ops.find(operationKey(name)) != ops.end();
}

void cDispatchObject::define(std::string_view name, NamedOperation op) { ops_[operationKey(name)] = std::move(op); }

}  // namespace frondel
