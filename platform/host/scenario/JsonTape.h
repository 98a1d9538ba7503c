// One JSON value kept flat, as the parser's events, with the texts of its
// strings and keys in one buffer: a floor's plan elements are read from
// their events one after the other in the same tape, with nothing allocated
// per element, and an element is made a Json value only when its reader
// must say what is wrong with it.
#ifndef ZARIK_HOST_JSON_TAPE_H
#define ZARIK_HOST_JSON_TAPE_H

#include "util/JsonValue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class JsonTape {
public:
    enum class Kind : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Key, BeginObject, EndObject,
                                BeginArray, EndArray };
    struct Event {
        Kind kind = Kind::Null;
        bool boolean = false;
        union {
            int64_t  integer;
            uint64_t whole;  // Unsigned
            double   number;  // Float
        };
        uint32_t from = 0, size = 0;  // String and Key: the text's place in the tape
        Event() : integer(0) {}
    };

    void Clear()
    {
        events.clear();
        texts.clear();
    }

    void Null() { events.emplace_back(); }
    void Boolean(bool value)
    {
        Event& event = Add(Kind::Boolean);
        event.boolean = value;
    }
    void Integer(int64_t value) { Add(Kind::Integer).integer = value; }
    void Unsigned(uint64_t value) { Add(Kind::Unsigned).whole = value; }
    void Float(double value) { Add(Kind::Float).number = value; }
    void String(const std::string& text) { AddText(Kind::String, text); }
    void Key(const std::string& text) { AddText(Kind::Key, text); }
    void Begin(bool array) { Add(array ? Kind::BeginArray : Kind::BeginObject); }
    void End(bool array) { Add(array ? Kind::EndArray : Kind::EndObject); }

    const std::vector<Event>& Events() const { return events; }
    std::string_view Text(const Event& event) const { return std::string_view(texts).substr(event.from, event.size); }

    // A number event as the document's value gives it as a double (get<double>);
    // false for any other event.
    static bool Number(const Event& event, double& number)
    {
        if (event.kind == Kind::Float)
            number = event.number;
        else if (event.kind == Kind::Integer)
            number = (double)event.integer;
        else if (event.kind == Kind::Unsigned)
            number = (double)event.whole;
        else
            return false;
        return true;
    }

    // The value as the parser's own document would hold it.
    Json Value() const;

    // The events of a value (a test's or a fuzz target's own).
    static JsonTape Of(const Json& value);

private:
    Event& Add(Kind kind)
    {
        events.emplace_back();
        events.back().kind = kind;
        return events.back();
    }
    void AddText(Kind kind, const std::string& text)
    {
        Event& event = Add(kind);
        event.from = (uint32_t)texts.size();
        event.size = (uint32_t)text.size();
        texts += text;
    }

    std::vector<Event> events;
    std::string        texts;
};

}  // namespace host

#endif
