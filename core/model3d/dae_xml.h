// Small readers over the COLLADA document's elements and texts, shared by the importer's
// steps. Absent attributes and texts read as empty, so a step never tests for null texts.
#pragma once

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/matrix.h"

namespace KS50::dae {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Empty also for a missing element: optional children are read through here unchecked.
inline const char* Attr(const TiXmlElement* element, const char* name) {
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return value != nullptr ? value : "";
}

// The attribute as an integer; `fallback` when absent or not a number.
int IntAttr(const TiXmlElement* element, const char* name, int fallback);
// The attribute as a 64-bit integer, so that a count can be held against a size before it is
// narrowed; `fallback` when absent.
int64_t CountAttr(const TiXmlElement* element, const char* name, int64_t fallback);

inline const char* Text(const TiXmlElement* element) {
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? text : "";
}

// A reference ("#id", a "url", "source" or "skeleton" text) without its first character.
inline std::string Ref(const char* text) {
    return text[0] != 0 ? std::string(text + 1) : std::string();
}

inline const TiXmlElement* Child(const TiXmlElement* element, const char* name) {
    return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

// Every child of that name in document order: for (auto* c : Children(e, "node")).
class Children {
public:
    class Iterator {
    public:
        Iterator(const TiXmlElement* at, const char* name) : at_(at), name_(name) {}
        const TiXmlElement* operator*() const { return at_; }
        Iterator& operator++() {
            at_ = at_->NextSiblingElement(name_);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        const TiXmlElement* at_;
        const char* name_;
    };
    Children(const TiXmlElement* parent, const char* name) : parent_(parent), name_(name) {}
    Iterator begin() const { return Iterator(Child(parent_, name_), name_); }
    Iterator end() const { return Iterator(nullptr, name_); }

private:
    const TiXmlElement* parent_;
    const char* name_;
};

// Whitespace-separated values (any XML white space). A token that is not a number reads 0.
// `limit` stops reading after that many values.
void ReadInts(const char* text, std::vector<int>& out, size_t limit = SIZE_MAX);
void ReadFloats(const char* text, std::vector<float>& out, size_t limit = SIZE_MAX);
// Whole names: runs of anything but white space.
void ReadNames(const char* text, std::vector<std::string>& out, size_t limit = SIZE_MAX);
// Sixteen numbers of the element's text, row by row (missing ones 0), the translation (the
// fourth column) times `scale`.
TMat4 ReadMatrix(const TiXmlElement* element, float scale);
// The most values a text of that many bytes can hold: one character and a separator each.
inline size_t MaxValues(size_t bytes) {
    return bytes / 2 + 1;
}

}  // namespace KS50::dae
