// COLLADA data sources: number and name arrays, their accessors, and the texts they are read
// from.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/model3d/dae_reader.h"
#include "core/model3d/dae_xml.h"

namespace KS50 {

namespace dae {

int IntAttr(const TiXmlElement* element, const char* name, int fallback) {
    int value = fallback;
    return element->QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : fallback;
}

// The fallback covers only an absent attribute. Text that does not start with a number gives 0,
// "12abc" gives 12, and a number too large for 64 bits is clamped to the nearest limit, so callers
// still have to check the range.
int64_t CountAttr(const TiXmlElement* element, const char* name, int64_t fallback) {
    const char* text = element->Attribute(name);
    if (text == nullptr) {
        return fallback;
    }
    return std::strtoll(text, nullptr, 10);
}

namespace {

// Calls `read` with each token's first and past-the-end characters, up to `limit` tokens.
template <class Read>
void ForEachToken(const char* text, size_t limit, Read read) {
    const char* at = text;
    for (size_t n = 0; n < limit; ++n) {
        while (IsSpace(*at)) {
            ++at;
        }
        // Trailing white space ends here without a call, so an empty or blank text yields no
        // tokens at all instead of one empty token.
        if (*at == 0) {
            return;
        }
        const char* end = at;
        while (*end != 0 && !IsSpace(*end)) {
            ++end;
        }
        read(at, end);
        // Leaves the cursor on the separator or on the terminating zero, never beyond it; the next
        // round skips the one or stops at the other.
        at = end;
    }
}

}  // namespace

namespace {

template <class T>
void ReadNumbers(const char* text, std::vector<T>& out, size_t limit) {
    ForEachToken(text, limit, [&out](const char* at, const char* end) {
        // std::from_chars does not accept a leading plus sign, so it is stepped over; a lone "+"
        // then leaves an empty range, which reads as 0.
        if (*at == '+') {
            ++at;
        }
        T value = 0;
        // Parsing stops at the first character that does not fit, so "3.5" read as an int gives 3.
        // A token that fails or is out of range still adds a 0, because each value's position in
        // the list carries meaning and a dropped one would shift all that follow.
        if (std::from_chars(at, end, value).ec != std::errc()) {
            value = 0;
        }
        out.push_back(value);
    });
}

}  // namespace

void ReadInts(const char* text, std::vector<int>& out, size_t limit) {
    ReadNumbers(text, out, limit);
}

void ReadFloats(const char* text, std::vector<float>& out, size_t limit) {
    ReadNumbers(text, out, limit);
}

void ReadNames(const char* text, std::vector<std::string>& out, size_t limit) {
    ForEachToken(text, limit, [&out](const char* at, const char* end) {
        out.emplace_back(at, size_t(end - at));
    });
}

// Sixteen values row by row, the translation (the fourth column) times `scale`.
template <typename Value>
TMat4 MatrixFromValues(Value value, float scale) {
    TMat4 m;
    for (int k = 0; k < 16; ++k) {
        // Value k goes to row k / 4 and column k % 4, so value 7 lands in m[1][3], the second
        // component of the translation.
        m.m[k / 4][k % 4] = value(k);
    }
    // Only the first three rows are scaled; m[3][3] is not part of the translation and must keep
    // its value.
    for (int r = 0; r < 3; ++r) {
        m.m[r][3] *= scale;
    }
    return m;
}

TMat4 ReadMatrix(const TiXmlElement* element, float scale) {
    std::vector<float> values;
    ReadFloats(Text(element), values, 16);
    // A short text is padded with zeros here, which is what allows the lambda below to index 0 to
    // 15 without a check.
    values.resize(16, 0.0f);
    return MatrixFromValues([&values](int k) { return values[size_t(k)]; }, scale);
}

}  // namespace dae

using namespace dae;

namespace {

// Values a parameter of each type occupies; any other type occupies none.
int ParamSize(const char* type) {
    // Built once, on the first call, and only read afterwards.
    static const std::map<std::string, int> sizes = [] {
        std::map<std::string, int> table;
        for (const char* name : {"bool",
                                 "datetime",
                                 "float",
                                 "int",
                                 "uint",
                                 "name",
                                 "ncname",
                                 "nodetype",
                                 "string",
                                 "idref",
                                 "token",
                                 "morphmethodtype",
                                 "upaxistype",
                                 "urifragmenttype",
                                 "versiontype",
                                 "fx_sampler_filter_common",
                                 "fx_sampler_wrap_common",
                                 "fx_surface_face_enum",
                                 "fx_surface_type_enum",
                                 "fx_opaque_enum",
                                 "fx_surface_format_hint_channels_enum",
                                 "fx_surface_format_hint_precision_enum",
                                 "fx_surface_format_hint_range_enum",
                                 "fx_surface_format_hint_option_enum"}) {
            // Keys must be lower case, since the lookup below folds the requested type before
            // searching.
            table[name] = 1;
        }
        const std::pair<const char*, int> others[] = {
            {"bool2", 2},     {"float2", 2},   {"int2", 2},     {"bool3", 3},     {"float3", 3},
            {"int3", 3},      {"bool4", 4},    {"float4", 4},   {"int4", 4},      {"float2x2", 4},
            {"int2x2", 4},    {"float2x3", 6}, {"float3x2", 6}, {"float7", 7},    {"float2x4", 8},
            {"float4x2", 8},  {"float3x3", 9}, {"int3x3", 9},   {"float3x4", 12}, {"float4x3", 12},
            {"float4x4", 16}, {"int4x4", 16}};
        for (const auto& [name, size] : others) {
            table[name] = size;
        }
        return table;
    }();
    // Type names match regardless of ASCII case: "Float4x4" is folded to "float4x4" and gives 16.
    std::string lower(type);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    const auto found = sizes.find(lower);
    return found != sizes.end() ? found->second : 0;
}

// Index of component k of item i in its array, or -1 outside the parameters.
int64_t ValueIndex(const TDaeAccessor& accessor, int item, int component) {
    // A component counts the selected parameters, not the raw values of an item, so its bound is
    // the size of params and not the stride.
    if (component < 0 || size_t(component) >= accessor.params.size() || item < 0) {
        return -1;
    }
    // Computed in 64 bits, since item times stride can exceed an int. With stride 3, offset 1 and
    // params {0, 1, 2}, component 1 of item 2 is at 2 * 3 + 1 + 1 = 8. The result may still lie
    // past the array; the callers compare it with the array's size.
    return int64_t(item) * accessor.stride + accessor.params[size_t(component)] + accessor.offset;
}

// A null array counts as empty, so the bounds test in Float and Name also covers an accessor that
// has no array of that kind.
template <class T>
size_t ArraySize(const std::vector<T>* array) {
    return array != nullptr ? array->size() : 0;
}

}  // namespace

float TDaeAccessor::Float(int item, int component) const {
    const int64_t at = ValueIndex(*this, item, component);
    // The sign is tested before the cast, because -1 as an unsigned number would be huge. An item
    // may start inside the array and end outside it; its missing components read as 0 here.
    return at >= 0 && uint64_t(at) < ArraySize(floats) ? (*floats)[size_t(at)] : 0.0f;
}

std::string TDaeAccessor::Name(int item, int component) const {
    const int64_t at = ValueIndex(*this, item, component);
    return at >= 0 && uint64_t(at) < ArraySize(names) ? (*names)[size_t(at)] : std::string();
}

std::vector<TMat4> TDaeAccessor::Matrices(float scale) const {
    std::vector<TMat4> out;
    // Without selected parameters every component would read 0, so a stride of 16 gives an empty
    // list here instead of a list of zero matrices.
    if (stride == 16 && params.empty()) {
        return out;
    }
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Component k is the k-th selected value: one named float4x4 parameter supplies all
        // sixteen, and with fewer selected values the rest of the matrix is 0.
        out.push_back(dae::MatrixFromValues([this, i](int k) { return Float(i, k); }, scale));
    }
    return out;
}

const TDaeAccessor* TDaeSources::FindFloat(const std::string& id) const {
    const auto found = floatAccessors.find(id);
    // Points into the map itself; inserting further accessors does not move it, but erasing the
    // entry would leave the pointer dangling.
    return found != floatAccessors.end() ? &found->second : nullptr;
}

const TDaeAccessor* TDaeSources::FindName(const std::string& id) const {
    const auto found = nameAccessors.find(id);
    return found != nameAccessors.end() ? &found->second : nullptr;
}

const TDaeAccessor* TDaeReader::FloatAccessorOf(const TiXmlElement* element) const {
    return sources_.FindFloat(Ref(Attr(element, "source")));
}

// Registers the arrays under a source by their ids, then lets ReadSource build the accessor over
// them. A bad count makes the result false but does not stop the work, so later faults are logged
// as well.
bool TDaeReader::ReadArray(const TiXmlElement* source) {
    bool ok = true;
    const std::string sourceId = Attr(source, "id");
    auto where = [&sourceId](const char* kind, const std::string& id) {
        return std::string(kind) + " \"" + id + "\" of source \"" + sourceId + "\"";
    };
    // This source's own array, for an accessor that names the source rather than the array.
    const std::vector<float>* ownFloats = nullptr;
    const std::vector<std::string>* ownNames = nullptr;
    if (const TiXmlElement* array = Child(source, "float_array")) {
        const std::string id = Attr(array, "id");
        // Arrays are shared by id: one that is already registered is reused as it is, and its text
        // is not parsed again.
        auto found = sources_.floats.find(id);
        if (found == sources_.floats.end()) {
            const char* text = Text(array);
            const int64_t count = CountAttr(array, "count", 0);
            std::vector<float> values;
            // Read no further than the text: what is kept never exceeds what it holds.
            const size_t wanted = count > 0 ? size_t(count) : 0;
            // The reservation is bounded by the text as well as the declared count: a count of
            // 1000000 over the five bytes "1 2 3" reserves only 5 / 2 + 1 = 3 values.
            values.reserve(std::min(wanted, MaxValues(std::strlen(text))));
            ReadFloats(text, values, wanted);
            // A negative count makes wanted 0, which the size comparison alone would let through,
            // so it is tested separately. Text beyond the count is no fault: count 2 over "1 2 3"
            // keeps 1 and 2.
            if (count < 0 || values.size() < wanted) {
                LogFault(where("float_array", id), "count " + std::to_string(count) + " past its " +
                                                       std::to_string(values.size()) + " values");
                ok = false;
            }
            // The array exists even when it failed, so a second source naming it is not read
            // again; it then holds what could be read, and never more than its count.
            found = sources_.floats.emplace(id, std::move(values)).first;
        }
        // Accessors keep this address, so an entry must stay in place for as long as an accessor
        // refers to it.
        ownFloats = &found->second;
    }
    // Both kinds go into the same table and share its ids. If a source holds both, the IDREF_array
    // is visited last and becomes the source's own array.
    for (const char* kind : {"Name_array", "IDREF_array"}) {
        const TiXmlElement* array = Child(source, kind);
        if (array == nullptr) {
            continue;
        }
        const std::string id = Attr(array, "id");
        auto found = sources_.names.find(id);
        if (found == sources_.names.end()) {
            const char* text = Text(array);
            const int64_t count = CountAttr(array, "count", 0);
            const size_t wanted = count > 0 ? size_t(count) : 0;
            std::vector<std::string> values;
            values.reserve(std::min(wanted, MaxValues(std::strlen(text))));
            ReadNames(text, values, wanted);
            if (count < 0 || values.size() < wanted) {
                LogFault(where(kind, id), "count " + std::to_string(count) + " past its " +
                                              std::to_string(values.size()) + " names");
                ok = false;
            }
            found = sources_.names.emplace(id, std::move(values)).first;
        }
        ownNames = &found->second;
    }
    // Integer arrays feed nothing the document is built from: their sources are passed over.
    if (ownFloats == nullptr && ownNames == nullptr && Child(source, "int_array") != nullptr) {
        return ok;
    }
    // ReadSource stands first in the expression so that it runs even when ok is already false.
    return ReadSource(source, ownFloats, ownNames) && ok;
}

// Builds the accessor of a source and registers it under the source's id, among the float or the
// name accessors depending on the array it refers to. False means a fault was logged and nothing
// was registered.
bool TDaeReader::ReadSource(const TiXmlElement* source, const std::vector<float>* ownFloats,
                            const std::vector<std::string>* ownNames) {
    const std::string id = Attr(source, "id");
    // The first accessor registered under an id stays; a later source with the same id is passed
    // over without a fault.
    if (sources_.floatAccessors.count(id) != 0 || sources_.nameAccessors.count(id) != 0) {
        return true;
    }
    // Child passes a null parent through, so a missing technique_common ends in the same test as a
    // missing accessor. Such a source is accepted, and its arrays remain available to other
    // sources.
    const TiXmlElement* element = Child(Child(source, "technique_common"), "accessor");
    if (element == nullptr) {
        return true;
    }
    const std::string arrayId = Ref(Attr(element, "source"));
    TDaeAccessor accessor;
    std::map<std::string, TDaeAccessor>* into = nullptr;
    size_t arraySize = 0;
    // Array, target table and size are set together, so the size checked further down always
    // belongs to the array that was chosen.
    auto useFloats = [&](const std::vector<float>* a) {
        accessor.floats = a;
        into = &sources_.floatAccessors;
        arraySize = a->size();
    };
    auto useNames = [&](const std::vector<std::string>* a) {
        accessor.names = a;
        into = &sources_.nameAccessors;
        arraySize = a->size();
    };
    // An array whose id matches takes precedence, floats before names. Only then may the reference
    // mean the source itself, in which case its own array is used.
    if (auto f = sources_.floats.find(arrayId); f != sources_.floats.end()) {
        useFloats(&f->second);
    } else if (auto n = sources_.names.find(arrayId); n != sources_.names.end()) {
        useNames(&n->second);
    } else if (arrayId == id && ownFloats != nullptr) {
        useFloats(ownFloats);
    } else if (arrayId == id && ownNames != nullptr) {
        useNames(ownNames);
    } else {
        LogFault("source \"" + id + "\"", "accessor names no array \"" + arrayId + "\"");
        return false;
    }
    const int64_t count = CountAttr(element, "count", 0);
    // Items past the array read as 0; a count no array of the document could fill is refused.
    if (count < 0 || count > int64_t(INT32_MAX)) {
        LogFault("source \"" + id + "\"", "accessor count " + std::to_string(count));
        return false;
    }
    // The range test above makes this narrowing lossless.
    accessor.count = int(count);
    accessor.offset = IntAttr(element, "offset", 0);
    accessor.stride = IntAttr(element, "stride", 0);
    // An absent, unreadable or zero stride means tightly packed single values; with 0 all items
    // would start at the same place.
    if (accessor.stride == 0) {
        accessor.stride = 1;
    }
    // Must come before the size test, whose unsigned casts would turn negative values into huge
    // ones.
    if (accessor.stride < 0 || accessor.offset < 0) {
        LogFault("source \"" + id + "\"", "negative accessor stride or offset");
        return false;
    }
    // Every item must start inside the array: counts drive allocations (keys, matrices,
    // names), so a count the array cannot back is refused here, once.
    if (accessor.count > 0 &&
        uint64_t(accessor.count - 1) * uint64_t(accessor.stride) + uint64_t(accessor.offset) >=
            arraySize) {
        // Only the start of the last item is checked. Four items of stride 3 at offset 0 put it at
        // 3 * 3 = 9, so an array of 9 values is refused and one of 10 is accepted.
        LogFault("source \"" + id + "\"", "accessor of " + std::to_string(accessor.count) +
                                              " items past its array of " +
                                              std::to_string(arraySize) + " values");
        return false;
    }
    // An empty accessor is still registered, so looking it up succeeds, but it holds no array and
    // no parameters and every read gives the default.
    if (accessor.count == 0) {
        accessor.floats = nullptr;
        accessor.names = nullptr;
    } else if (arraySize > 0) {
        int running = 0;
        for (const TiXmlElement* param : Children(element, "param")) {
            const int size = ParamSize(Attr(param, "type"));
            // A parameter without a name takes up its room but is not selected. An unnamed float
            // followed by floats named X and Y gives params {1, 2}, so component 0 is X.
            if (Attr(param, "name")[0] != 0) {
                for (int k = 0; k < size; ++k) {
                    accessor.params.push_back(running + k);
                }
            }
            // Advances for unnamed parameters too, which keeps the later ones at their true place
            // within the item.
            running += size;
        }
    }
    into->emplace(id, std::move(accessor));
    return true;
}

}  // namespace KS50
