// cObject: the common base of everything a dynamically built form keeps in its control
// collection (frames, scrolling panels, dynamic controls) and of the objects that receive
// validation messages.
//
// Besides its class name, an object can answer operations called by name at run time
// (late binding): callByName("msg", {"text"}) runs the object's operation "msg" with one
// text argument. Each class lists the operations it answers in a small table of named
// operations; names compare without regard to letter case. An object that does not answer
// the operation throws AppError(err::NoSuchMember).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace frondel {

class cObject;

// A table of named operations: name in upper case -> the operation, which receives the
// object and the text arguments and answers a text ("" for procedures).
using NamedOperation = std::function<std::string(cObject& self, const std::vector<std::string>& args)>;
using OperationTable = std::map<std::string, NamedOperation>;

class cObject {
public:
    virtual ~cObject() = default;

    // The class name: "cFrame", "CPScroll", "cLabel", "cTextBox", "cCheckBox", ...
    virtual std::string typeName() const = 0;

    // Runs the operation called name with the arguments. Throws
    // AppError(err::NoSuchMember) when the object has no such operation, and whatever the
    // operation itself throws (a wrong argument count is err::InvalidCall).
    std::string callByName(std::string_view name, const std::vector<std::string>& args);
    // True when callByName would find the operation.
    bool answers(std::string_view name) const;

protected:
    // The operations this object answers by name; empty by default.
    virtual const OperationTable& operations() const;
};

// An object made of named operations given at run time: a caller that wants to receive
// validation messages (an error destination) defines "msg" on one of these.
//     auto dest = std::make_shared<cDispatchObject>();
//     dest->define("msg", [&](cObject&, const std::vector<std::string>& a) { ...; return ""; });
class cDispatchObject : public cObject {
public:
    explicit cDispatchObject(std::string typeName = "Object") : typeName_(std::move(typeName)) {}
    std::string typeName() const override { return typeName_; }
    // Adds or replaces the operation called name.
    void define(std::string_view name, NamedOperation op);

protected:
    const OperationTable& operations() const override { return ops_; }

private:
    std::string typeName_;
    OperationTable ops_;
};

// The key of a named operation: the name in upper case (ASCII).
std::string operationKey(std::string_view name);

}  // namespace frondel
