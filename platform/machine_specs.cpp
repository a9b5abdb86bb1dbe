/*
 * Produces and condenses an XML report about the machine. WriteSystemReport gathers processor,
 * memory, system and OpenGL facts into a "DxDiag" tree and saves it under the user folder.
 * BuildMachineSpecs puts the capabilities of the current device under "specs" and then copies
 * chosen elements from that saved report, if it can be loaded. The two meet only in the file, so
 * element names written by one must match the table the other reads by.
 */
#include "platform/machine_specs.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "core/files/file.h"
#include "core/settings/xml_document.h"
#include "platform/device_host.h"
#include "port/gfx/device.h"
#include "port/machine/machine_specs.h"
#include "port/window/display_modes.h"

namespace KS50 {

namespace {

constexpr const char* kReportName = "user:dxdiag.xml";
constexpr const char* kNoDevice = "DirectX 9 lib not found or couldn't load";

// Both lists end at a null entry, but a path may also fill all three places, since its loop is
// bounded by the array. The entry list has no such bound and needs its null.
struct TReportGroup {
    const char* path[3];  // below "DxDiag"; the last is taken as the first element of its name
    const char* entries[17];
};

// All groups are copied flat into one parent, so names found in two groups, such as "DriverDate",
// can appear twice there: first the display's, then the sound device's.
const TReportGroup kReportGroups[] = {
    {{"SystemInformation", nullptr, nullptr},
     {"MachineName", "OperatingSystem", "Language", "PageFile", "Processor", "Memory",
      "DirectXVersion", nullptr}},
    {{"DisplayDevices", "DisplayDevice", nullptr},
     {"CardName", "Manufacturer", "ChipType", "DACType", "DeviceKey", "DisplayMemory",
      "CurrentMode", "MonitorMaxRes", "DriverVersion", "DriverDate", "DriverSize", "DDIVersion",
      "DeviceIdentifier", "VendorID", "DeviceID", "RevisionID", nullptr}},
    {{"DirectSound", "SoundDevices", "SoundDevice"},
     {"Description", "HardwareID", "DriverDate", "DriverSize", "DriverProvider", "PrimaryBuffers",
      nullptr}},
};

// TinyXML's InsertEndChild stores a copy of the node. The locals may therefore end here, and an
// element has to be filled before it is inserted into its parent.
void AddEntry(TiXmlElement& parent, const char* name, const std::string& value) {
    TiXmlElement element(name);
    TiXmlText text(value.c_str());
    element.InsertEndChild(text);
    parent.InsertEndChild(element);
}

// A format with a single conversion ignores the second argument. Text beyond 63 characters is cut
// off.
std::string Printf(const char* format, unsigned a, unsigned b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void AddCapabilities(TiXmlElement& root) {
    const TDeviceHost* host = TDeviceHost::Get();
    // Without a host or a device the single "NoDX9" entry replaces all capability entries; the
    // report is still copied afterwards.
    const port::gfx::Device* device = host ? host->GetDevice() : nullptr;
    if (!device) {
        AddEntry(root, "NoDX9", kNoDevice);
        return;
    }
    const port::gfx::Caps& caps = device->GetCaps();
    AddEntry(root, "MaxTextureSize", Printf("%dx%d", caps.maxTextureWidth, caps.maxTextureHeight));
    AddEntry(root, "PixelShaderMask", Printf("%x", caps.pixelShaderVersion));
    AddEntry(root, "VertexShaderMask", Printf("%x", caps.vertexShaderVersion));
    AddEntry(root, "MaxSimultaneousTextures", Printf("%d", caps.maxSimultaneousTextures));
    AddEntry(root, "MaxPrimitiveCount", Printf("%d", caps.maxPrimitiveCount));
    // Capability words that OpenGL has no counterpart for stay 0, as a cleared record gives.
    for (const char* name : {"StretchRectFilterCaps", "TextureAddressCaps", "PrimitiveMiscCaps",
                             "RasterCaps", "DevCaps", "FVFCaps"})
        AddEntry(root, name, "0");
}

void CopyReport(TiXmlElement& root) {
    TiXmlDocument report;
    if (!LoadXmlDocument(report, kReportName))
        return;
    TiXmlElement* top = report.FirstChildElement("DxDiag");
    if (!top)
        return;
    for (const TReportGroup& group : kReportGroups) {
        TiXmlElement* section = top;
        // Goes one level down per name, for example DxDiag, DirectSound, SoundDevices,
        // SoundDevice. A missing level leaves section null and the whole group is skipped.
        for (const char* step : group.path) {
            if (!step || !section)
                break;
            section = section->FirstChildElement(step);
        }
        if (!section)
            continue;
        for (const char* const* entry = group.entries; *entry; ++entry) {
            const TiXmlElement* found = section->FirstChildElement(*entry);
            if (!found)
                continue;
            // An element that is absent adds nothing, while one that is present but empty is
            // copied with the text "none".
            const TiXmlNode* child = found->FirstChild();
            AddEntry(root, *entry, child ? child->Value() : "none");
        }
    }
}

}  // namespace

TString BuildMachineSpecs() {
    TiXmlDocument document;
    TiXmlElement root("specs");
    AddCapabilities(root);
    CopyReport(root);
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return TString(printer.CStr());
}

bool WriteSystemReport() {
    const port::CpuSpec cpu = port::ReadCpuSpec();
    const port::MemorySpec memory = port::ReadMemorySpec();
    const port::OsSpec os = port::ReadOsSpec();
    const port::GlSpec gl = port::ReadGlSpec();

    TiXmlElement top("DxDiag");
    TiXmlElement system("SystemInformation");
    AddEntry(system, "MachineName", os.hostName);
    // The distribution's name is preferred and the plain system name is the fallback; the release
    // follows in brackets either way.
    AddEntry(system, "OperatingSystem",
             (os.distribution.empty() ? os.system : os.distribution) + " (" + os.release + ")");
    AddEntry(system, "Language", os.language);
    // Shifting right by 20 turns bytes into whole megabytes: 2147483648 total with 536870912 free
    // gives "1536MB used, 512MB available". The shift comes before the cast, so the megabyte count
    // is narrowed and not the byte count.
    AddEntry(system, "PageFile",
             Printf("%uMB used, %uMB available",
                    unsigned((memory.swapTotalBytes - memory.swapFreeBytes) >> 20),
                    unsigned(memory.swapFreeBytes >> 20)));
    AddEntry(system, "Processor",
             cpu.model + " (" + std::to_string(cpu.logicalProcessors) + " CPUs)");
    AddEntry(system, "Memory", Printf("%uMB RAM", unsigned(memory.totalBytes >> 20)));
    // Without OpenGL the element is written empty, and CopyReport later turns it into "none".
    AddEntry(system, "DirectXVersion", gl.available ? "OpenGL " + gl.version : "");
    top.InsertEndChild(system);

    // Without OpenGL the display section is left out, so CopyReport finds no display entries to
    // copy.
    if (gl.available) {
        TiXmlElement devices("DisplayDevices");
        TiXmlElement display("DisplayDevice");
        AddEntry(display, "CardName", gl.renderer);
        AddEntry(display, "Manufacturer", gl.vendor);
        port::DisplayMode desktop;
        // If the desktop mode cannot be read, this one entry is missing and the rest of the
        // section stands. A normal value looks like "1920 x 1080 (32 bit)".
        if (port::GetDesktopMode(&desktop))
            AddEntry(display, "CurrentMode",
                     Printf("%u x %u", unsigned(desktop.width), unsigned(desktop.height)) + " (" +
                         std::to_string(desktop.bitsPerPixel) + " bit)");
        AddEntry(display, "DriverVersion", gl.version);
        devices.InsertEndChild(display);
        top.InsertEndChild(devices);
    }

    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
    document.InsertEndChild(top);
    TiXmlPrinter printer;
    document.Accept(&printer);
    TFile* file = FileOpen(kReportName, 1);
    if (!file)
        return false;
    const int length = int(printer.Size());
    // A short write counts as failure, but the file is closed in both cases.
    const bool written = FileWrite(file, printer.CStr(), length) == length;
    FileClose(file);
    return written;
}

}  // namespace KS50
