/*
 * Registers and unregisters the server by running four scripts, two loaded from resources and two
 * held here, through RunRegistrationScript. Both entry points first build one replacement map from
 * the library's path and kPindrelTypeLibrary, then chain the scripts so that each runs only if the
 * one before succeeded. The two scripts held here share the interface's key, so their order
 * matters.
 */
#include "registration.h"

#include <optional>
#include <string>

#include "identities.h"
#include "module.h"
#include "platform/unknown.h"
#include "registrar.h"
#include "resources.h"

namespace {

// The system's part of registration, in the registrar's language: the type library's entries,
// and those of the interface's proxy/stub, which the library itself provides.
constexpr std::string_view kTypeLibraryScript = R"(HKCR
{
	NoRemove TypeLib
	{
		'%LIBID%'
		{
			'%LIBVERSION%' = s '%LIBHELP%'
			{
				'0'
				{
					win32 = s '%MODULE%'
				}
				FLAGS = s '0'
				HELPDIR = s '%HELPDIR%'
			}
		}
	}
	NoRemove Interface
	{
		'%IID%' = s '%IIDNAME%'
		{
			ProxyStubClsid32 = s '{00020424-0000-0000-C000-000000000046}'
			TypeLib = s '%LIBID%'
			{
				val Version = s '%LIBVERSION%'
			}
		}
	}
}
)";

// Must be registered after kTypeLibraryScript: it overwrites the ProxyStubClsid32 written there
// with the interface's own identifier, whose CLSID key names this library as the server.
constexpr std::string_view kProxyStubScript = R"(HKCR
{
	NoRemove Interface
	{
		'%IID%' = s '%IIDNAME%'
		{
			ProxyStubClsid32 = s '%IID%'
		}
	}
	NoRemove CLSID
	{
		ForceRemove '%IID%' = s 'PSFactoryBuffer'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
		}
	}
}
)";

// Gives nothing when the library's path is unknown, since the scripts would register an empty
// path. For /opt/a/b.so HELPDIR is /opt/a, and for a bare file name it is "."; versions 1 and 0
// give "1.0".
std::optional<RegistrarReplacements> Replacements() {
  const std::string module = module::LibraryPath();
  if (module.empty()) return std::nullopt;
  const TypeLibraryDescription& library = kPindrelTypeLibrary;
  const std::size_t slash = module.rfind('/');
  return RegistrarReplacements{
      {"APPID", FormatGuid(APPID_Pindrel)},
      {"MODULE", module},
      {"HELPDIR", slash == std::string::npos ? std::string(".") : module.substr(0, slash)},
      {"LIBID", FormatGuid(library.libid)},
      {"LIBVERSION",
       std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion)},
      {"LIBHELP", std::string(library.helpString)},
      {"IID", FormatGuid(library.interfaceId)},
      {"IIDNAME", std::string(library.interfaceName)},
  };
}

// A missing resource gives the file-not-found code, which tells it apart from the E_INVALIDARG of
// a malformed script.
HRESULT RunResourceScript(unsigned id, const RegistrarReplacements& replacements,
                          bool registering) {
  const std::optional<std::string_view> script = LoadRegistrationScript(id);
  if (!script) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);  // the resource is missing
  return RunRegistrationScript(*script, replacements, registering);
}

}  // namespace

HRESULT RegisterServer() {
  const std::optional<RegistrarReplacements> replacements = Replacements();
  if (!replacements) return E_FAIL;
  HRESULT hr = RunResourceScript(IDR_APPID, *replacements, true);
  if (SUCCEEDED(hr)) hr = RunResourceScript(IDR_CORVANEADDIN, *replacements, true);
  if (SUCCEEDED(hr)) hr = RunRegistrationScript(kTypeLibraryScript, *replacements, true);
  if (SUCCEEDED(hr)) hr = RunRegistrationScript(kProxyStubScript, *replacements, true);
  return hr;
}

HRESULT UnregisterServer() {
  const std::optional<RegistrarReplacements> replacements = Replacements();
  if (!replacements) return E_FAIL;
  HRESULT hr = RunResourceScript(IDR_CORVANEADDIN, *replacements, false);
  if (SUCCEEDED(hr)) hr = RunRegistrationScript(kTypeLibraryScript, *replacements, false);
  if (SUCCEEDED(hr)) hr = RunResourceScript(IDR_APPID, *replacements, false);
  // Removing the type library has already deleted the interface's key; this run creates it again,
  // and the next deletes it together with the CLSID key.
  if (SUCCEEDED(hr)) hr = RunRegistrationScript(kProxyStubScript, *replacements, true);
  if (SUCCEEDED(hr)) hr = RunRegistrationScript(kProxyStubScript, *replacements, false);
  return hr;
}
