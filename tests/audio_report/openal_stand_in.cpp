// SPDX-License-Identifier: MIT
// A stand-in for the OpenAL calls audioreport makes, loaded ahead of the real
// library with LD_PRELOAD. Each test tells it through the environment what to
// return, and it can write every call it gets, with its arguments, to a log:
//
//   STAND_IN_LOG=path             append one line per call to this file
//   STAND_IN_NO_DEVICE=1          alcOpenDevice gives no device
//   STAND_IN_NO_CONTEXT=1         alcCreateContext gives no context
//   STAND_IN_ERRORS=a,b,...       what the successive alcGetError calls return
//                                 (0 once the list is used up)
//   STAND_IN_NO_ENUMERATION=1     "ALC_ENUMERATION_EXT" is not present
//   STAND_IN_DEVICE_LIST=a|b|...  the device list, names separated by '|'
//   STAND_IN_ALL_DEVICES=a|b|...  "ALC_ENUMERATE_ALL_EXT" is present, and the
//                                 list of every device is this one
//   STAND_IN_MISSING_DEVICE=name  alcOpenDevice gives no device for this name
//   STAND_IN_NULL_STRINGS=1       every string query returns null
//   STAND_IN_UNWRITTEN_INTEGERS=1 alcGetIntegerv leaves its integer alone
//   STAND_IN_KILL_AT_CALL=n       the process is killed on the n-th call

#include <AL/al.h>
#include <AL/alc.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char device_object;
char context_object;
ALCdevice *const stand_in_device = reinterpret_cast<ALCdevice *>(&device_object);
ALCcontext *const stand_in_context = reinterpret_cast<ALCcontext *>(&context_object);

long calls_made = 0;
size_t errors_given = 0;
char device_list[512];

bool enabled(const char *name)
{
    const char *value = getenv(name);
    return value != nullptr && strcmp(value, "1") == 0;
}

std::string device_name(ALCdevice *device)
{
    if (device == nullptr)
        return "null";
    return device == stand_in_device ? "device" : "other";
}

std::string context_name(ALCcontext *context)
{
    if (context == nullptr)
        return "null";
    return context == stand_in_context ? "context" : "other";
}

std::string hex(int value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%x", static_cast<unsigned int>(value));
    return text;
}

// Every call comes through here first.
void record(const std::string &line)
{
    ++calls_made;
    if (const char *path = getenv("STAND_IN_LOG")) {
        if (FILE *log = fopen(path, "a")) {
            fprintf(log, "%s\n", line.c_str());
            fclose(log);
        }
    }
    const char *kill_at = getenv("STAND_IN_KILL_AT_CALL");
    if (kill_at != nullptr && atol(kill_at) == calls_made)
        raise(SIGKILL);
}

const char *stand_in_string(const char *value)
{
    return enabled("STAND_IN_NULL_STRINGS") ? nullptr : value;
}

// The configured list with each name ended by a null character and the list
// by a second one.
const char *stand_in_device_list(const char *variable)
{
    const char *names = getenv(variable);
    if (names == nullptr)
        names = "Stand-in Device";
    memset(device_list, 0, sizeof device_list);
    for (size_t i = 0; names[i] != '\0' && i + 2 < sizeof device_list; ++i)
        device_list[i] = names[i] == '|' ? '\0' : names[i];
    return device_list;
}

} // namespace

extern "C" {

ALCdevice *alcOpenDevice(const ALCchar *name)
{
    record(std::string("alcOpenDevice ") + (name == nullptr ? "null" : name));
    const char *missing = getenv("STAND_IN_MISSING_DEVICE");
    if (name != nullptr && missing != nullptr && strcmp(name, missing) == 0)
        return nullptr;
    return enabled("STAND_IN_NO_DEVICE") ? nullptr : stand_in_device;
}

ALCcontext *alcCreateContext(ALCdevice *device, const ALCint *attributes)
{
    record("alcCreateContext " + device_name(device) + (attributes == nullptr ? " null" : " list"));
    return enabled("STAND_IN_NO_CONTEXT") ? nullptr : stand_in_context;
}

ALCboolean alcMakeContextCurrent(ALCcontext *context)
{
    record("alcMakeContextCurrent " + context_name(context));
    return ALC_TRUE;
}

void alcDestroyContext(ALCcontext *context)
{
    record("alcDestroyContext " + context_name(context));
}

ALCboolean alcCloseDevice(ALCdevice *device)
{
    record("alcCloseDevice " + device_name(device));
    return ALC_TRUE;
}

const ALchar *alGetString(ALenum param)
{
    record("alGetString " + hex(param));
    switch (param) {
    case AL_VENDOR:
        return stand_in_string("Stand-in Vendor");
    case AL_RENDERER:
        return stand_in_string("Stand-in Renderer");
    case AL_VERSION:
        return stand_in_string("1.1 Stand-in");
    case AL_EXTENSIONS:
        return stand_in_string("AL_STAND_IN_one AL_STAND_IN_two");
    }
    return nullptr;
}

ALCenum alcGetError(ALCdevice *device)
{
    record("alcGetError " + device_name(device));
    const char *list = getenv("STAND_IN_ERRORS");
    if (list == nullptr)
        return ALC_NO_ERROR;
    // Skip the codes already given, then read the next one.
    const char *at = list;
    for (size_t skipped = 0; skipped < errors_given && at != nullptr; ++skipped) {
        at = strchr(at, ',');
        if (at != nullptr)
            ++at;
    }
    ++errors_given;
    if (at == nullptr || *at == '\0')
        return ALC_NO_ERROR;
    return static_cast<ALCenum>(strtol(at, nullptr, 0));
}

ALCboolean alcIsExtensionPresent(ALCdevice *device, const ALCchar *name)
{
    record("alcIsExtensionPresent " + device_name(device) + " " + (name == nullptr ? "null" : name));
    if (name != nullptr && strcmp(name, "ALC_ENUMERATE_ALL_EXT") == 0)
        return getenv("STAND_IN_ALL_DEVICES") != nullptr ? ALC_TRUE : ALC_FALSE;
    if (name == nullptr || strcmp(name, "ALC_ENUMERATION_EXT") != 0)
        return ALC_FALSE;
    return enabled("STAND_IN_NO_ENUMERATION") ? ALC_FALSE : ALC_TRUE;
}

const ALCchar *alcGetString(ALCdevice *device, ALCenum param)
{
    record("alcGetString " + device_name(device) + " " + hex(param));
    if (device == nullptr && param == ALC_DEVICE_SPECIFIER)
        return stand_in_string(stand_in_device_list("STAND_IN_DEVICE_LIST"));
    if (device == nullptr && param == ALC_ALL_DEVICES_SPECIFIER)
        return stand_in_string(stand_in_device_list("STAND_IN_ALL_DEVICES"));
    if (device == stand_in_device && param == ALC_EXTENSIONS)
        return stand_in_string("ALC_ENUMERATION_EXT ALC_STAND_IN");
    if (param == ALC_DEFAULT_DEVICE_SPECIFIER)
        return stand_in_string("Stand-in Default Device");
    return nullptr;
}

void alcGetIntegerv(ALCdevice *device, ALCenum param, ALCsizei size, ALCint *values)
{
    record("alcGetIntegerv " + device_name(device) + " " + hex(param) + " " + std::to_string(size));
    if (enabled("STAND_IN_UNWRITTEN_INTEGERS") || values == nullptr || size < 1)
        return;
    if (param == ALC_MAJOR_VERSION)
        values[0] = 3;
    else if (param == ALC_MINOR_VERSION)
        values[0] = 7;
}

} // extern "C"
