// Animation descriptions: the XML document and the ".anm" chunk file, both read from bytes a game
// maker's tools wrote. The first byte chooses the reader; an odd choice also reads the script tag.
#include <cstdint>

#include <tinyxml.h>

#include "core/assets/animation_description.h"
#include "core/settings/xml_document.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    const TString name("fuzz");
    TAnimationDescription description;
    if (input.choice & 2) {
        TiXmlDocument document;
        ParseXml(document, reinterpret_cast<const char*>(input.data), input.size);
        ReadXmlDescription(document, name, (input.choice & 1) != 0, description);
    } else {
        ReadAnmDescription(input.data, input.size, name, description);
    }
    return 0;
}
