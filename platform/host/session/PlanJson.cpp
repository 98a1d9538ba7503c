/*
 * Builds JSON values in memory by giving `WriteElement` a writer that fills a tree. `JsonBuilder`
 * keeps a stack of the containers still open, and each value goes into the innermost one, or
 * becomes the root when none is open.
 */
#include "session/PlanJson.h"

#include <vector>

namespace host {

namespace {

// The calls of JsonWriter, building a value instead of streaming text.
class JsonBuilder {
public:
    Json Take() { return std::move(root); }

    void BeginObject() { Open(Json::object()); }
    void EndObject() { Close(); }
    void BeginArray() { Open(Json::array()); }
    void EndArray() { Close(); }
    void Key(const char* name) { key = name; }
    void Int(long long value) { Put(value); }
    void Bool(bool value) { Put(value); }
    void Null() { Put(nullptr); }
    void Double(double value) { Put(NumberJson(value)); }
    void String(const std::string& text) { Put(text); }
    void OptionalString(const std::optional<std::string>& text) { Put(text ? Json(*text) : Json(nullptr)); }

private:
    void Put(Json value)
    {
        if (open.empty()) {
            root = std::move(value);
        } else if (open.back()->is_object()) {
            (*open.back())[key] = std::move(value);
        } else {
            open.back()->push_back(std::move(value));
        }
    }
    void Open(Json value)
    {
        // The value is placed first and its address taken afterwards, because children must land
        // in the tree and not in the local copy. The pointer holds while the container is open:
        // its parent gains no siblings until `Close` has popped it.
        Put(std::move(value));
        Json* placed = &root;
        if (!open.empty())
            placed = open.back()->is_object() ? &(*open.back())[key] : &open.back()->back();
        open.push_back(placed);
    }
    void Close() { open.pop_back(); }

    Json               root;
    std::vector<Json*> open;
    std::string        key;
};

}  // namespace

std::string FourCCText(Int32 code)
{
    std::string text;
    // Takes the highest byte first: 0x41424344 becomes "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (char)(((UInt32)code >> shift) & 0xFF);
    return text;
}

Json ElementJson(const Element& element, CodePage page)
{
    JsonBuilder out;
    WriteElement(out, element, page);
    return out.Take();
}

}  // namespace host
