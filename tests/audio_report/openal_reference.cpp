// SPDX-License-Identifier: MIT
// Asks the real OpenAL library the report's questions, through the same
// calls in the same order, and prints each answer as "key=value" (a null
// string as the key alone), every name of the device list on its own line.

#include <AL/al.h>
#include <AL/alc.h>
#include <cstdio>
#include <cstring>

static void print_string(const char *key, const char *value)
{
    if (value == nullptr)
        printf("%s\n", key);
    else
        printf("%s=%s\n", key, value);
}

int main()
{
    ALCdevice *device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        printf("no_device\n");
        return 1;
    }
    ALCcontext *context = alcCreateContext(device, nullptr);
    if (context == nullptr) {
        printf("no_context\n");
        alcCloseDevice(device);
        return 1;
    }
    alcMakeContextCurrent(context);
    print_string("vendor", alGetString(AL_VENDOR));
    print_string("renderer", alGetString(AL_RENDERER));
    print_string("version", alGetString(AL_VERSION));
    print_string("extensions", alGetString(AL_EXTENSIONS));
    alcGetError(device);
    bool enumeration = alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") == ALC_TRUE;
    printf("enumeration=%d\n", enumeration ? 1 : 0);
    if (enumeration) {
        const char *names = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        for (const char *name = names; name != nullptr && *name != '\0'; name += strlen(name) + 1)
            print_string("device", name);
    }
    ALCint value = 0;
    alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &value);
    printf("major=%d\n", value);
    value = 0;
    alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &value);
    printf("minor=%d\n", value);
    print_string("alc_extensions", alcGetString(device, ALC_EXTENSIONS));
    printf("first_error=%d\n", alcGetError(device));
    print_string("default_device", alcGetString(device, ALC_DEFAULT_DEVICE_SPECIFIER));
    printf("second_error=%d\n", alcGetError(device));
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return 0;
}
