// HRESULTs as the client's messages show them.
#ifndef CLIENT_COMMON_HRESULT_TEXT_H
#define CLIENT_COMMON_HRESULT_TEXT_H

#include <string>

#include "platform/types.h"

// "0x80004005 (E_FAIL)" for the codes the client meets often, else "0x8004010F".
std::string HresultText(HRESULT hr);

#endif  // CLIENT_COMMON_HRESULT_TEXT_H
