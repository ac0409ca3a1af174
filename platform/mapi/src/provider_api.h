// What the MAPI library exports for its IMAP provider, which is a module of its own
// (provider.h): the parts of a store that both providers share. Other users reach MAPI only
// through platform/mapi.h and the headers beside it.
#ifndef PLATFORM_MAPI_PROVIDER_API_H
#define PLATFORM_MAPI_PROVIDER_API_H

#define MAPI_PROVIDER_API __attribute__((visibility("default")))

#endif  // PLATFORM_MAPI_PROVIDER_API_H
