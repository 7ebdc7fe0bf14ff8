// The automation object of the server (dispinterface IFenwold): the client
// hands over its host object and runs the parts queries, each one call into
// the parts library. Every query's numeric result is an HRESULT; the out
// arguments are set as each member says, and left as the client passed them
// otherwise (an out argument passed by value takes the value and drops it).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "Conduitry.h"
#include "classlib/DispatchTable.h"
#include "classlib/Out.h"

class CFenwoldDlg;

class CFenwoldDlgAutoProxy : public classlib::TableDispatch<CFenwoldDlgAutoProxy> {
 public:
  // Takes the application lock and links the object and the application's
  // main window when that is a CFenwoldDlg.
  CFenwoldDlgAutoProxy();
  // Clears the dialog's link, gives back the application lock (which ends a
  // server started for its client) and releases the host object. The object
  // is deleted on the main thread, whatever thread its last release came on.
  virtual ~CFenwoldDlgAutoProxy();
  CFenwoldDlgAutoProxy(const CFenwoldDlgAutoProxy&) = delete;
  CFenwoldDlgAutoProxy& operator=(const CFenwoldDlgAutoProxy&) = delete;

  static const classlib::DispatchTable& DispatchMap();
  void* FindInterface(REFIID riid);

  // The installed standards of an application kind (1 to 3; any other
  // value counts as 1): on success with some found, a VT_BSTR vector and
  // its length; otherwise neither is written.
  long GetStandards(classlib::Out<VARIANT> Standards, classlib::Out<long> NumStandards, long AppType);
  // Null keeps the held host; anything else replaces it by its IPFCOM
  // interface, or by none when it has no such interface.
  void SetPFComPtr(IUnknown* value);
  long GetPipeFittingData(long DocId, BSTR strGUID, classlib::Out<VARIANT> vPartResults);
  long GetAllPipes(BSTR Standard, classlib::Out<VARIANT> vPipeResult);
  // PartOut is written whatever the library answers.
  long GetPipeFittingType(long PartIn, double Angle, long NumOpenings, double Tolerance,
                          classlib::Out<long> PartOut);
  // As GetStandards: the profiles' identifiers and their count, or nothing.
  long GetFrameWorkProfiles(BSTR Standard, classlib::Out<VARIANT> strProfileGUIDs, classlib::Out<long> NumProfileGUIDs);
  long GetAllBoltsOrScrews(BSTR Standard, unsigned short FstenerType, double ShankDiameter, double ShankLength,
                           VARIANT_BOOL bReturnBoltsLargerShankLength, BSTR ThreadDefinition, double ThreadLength,
                           double CSinkAngle, double CBoreDiameter, double CBoreDepth, BSTR Family,
                           classlib::Out<VARIANT> vQueryResults);
  long GetWasher(BSTR Standard, double InnerDiameter, double CSinkAngle, BSTR Family, classlib::Out<VARIANT> vQueryResults);
  long GetNut(BSTR Standard, BSTR ThreadDefinition, BSTR Family, classlib::Out<VARIANT> vQueryResults);
  // Categories (strings), up to four diameters and up to four end
  // treatments, each from its array's lower bound; E_INVALIDARG, nothing
  // queried, for arrays of more dimensions, of elements that cannot be read,
  // or of more than four diameters or end treatments.
  long GetPipeFitting(BSTR Standard, VARIANT& vCategorySearchData, unsigned short Part, VARIANT& vDiameters,
                      double Tolerance, VARIANT& vEndTreatments, classlib::Out<VARIANT> vResults, BSTR strWallThickness);
  // Four fitting ends from three arrays of exactly four elements each.
  long GetCheckPipeFittingAvailability(BSTR Standard, double Diameter, double Tolerance, VARIANT& vString1,
                                       VARIANT& vString2, VARIANT& vEndTreatment, classlib::Out<VARIANT> vResults,
                                       BSTR strWallThickness);
  long GetAllPipesEx(BSTR Standard, classlib::Out<VARIANT> vPipeResult);

  CFenwoldDlg* m_pDialog = nullptr;

 private:
  IPFCOMPtr m_host;
};

namespace fenwold {

// Creates the automation object (the server's class factory calls this).
HRESULT CreateAutomationObject(IUnknown* outer, REFIID riid, void** object);

}  // namespace fenwold
