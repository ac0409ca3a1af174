#include "resources.h"

namespace {

// Script 101: the AppID keys. The parent key AppID is never deleted.
constexpr std::string_view kAppIdScript = R"(HKCR
{
	NoRemove AppID
	{
		'%APPID%' = s 'Orlenby'
		'Pindrel.DLL'
		{
			val AppID = s '%APPID%'
		}
	}
}
)";

// Script 102: the ProgID and CLSID keys. The class key and Programmable are removed with all
// below them before they are written, so a stale subkey does not survive a new registration.
constexpr std::string_view kClassScript = R"(HKCR
{
	Orlenby.CorvaneAddin.1 = s 'CorvaneAddin Class'
	{
		CLSID = s '{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F14}'
	}
	Orlenby.CorvaneAddin = s 'CorvaneAddin Class'
	{
		CLSID = s '{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F14}'
		CurVer = s 'Orlenby.CorvaneAddin.1'
	}
	NoRemove CLSID
	{
		ForceRemove '{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F14}' = s 'CorvaneAddin Class'
		{
			ProgID = s 'Orlenby.CorvaneAddin.1'
			VersionIndependentProgID = s 'Orlenby.CorvaneAddin'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			val AppID = s '%APPID%'
			'TypeLib' = s '{3D9C0E85-6A14-4B72-9F0B-18E5C2A7D469}'
		}
	}
}
)";

}  // namespace

std::optional<std::string> LoadResourceString(unsigned id) {
  switch (id) {
    case IDS_PROJNAME:
      return "Corvane";
    case IDS_SETTINGS_KEY:
      return kSettingsKeyText;
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> LoadRegistrationScript(unsigned id) {
  switch (id) {
    case IDR_APPID:
      return kAppIdScript;
    case IDR_CORVANEADDIN:
      return kClassScript;
    default:
      return std::nullopt;
  }
}
