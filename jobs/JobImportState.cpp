/*
 * VendorImportState's constructor and destructor are defined here, where the types that its smart
 * pointers destroy are complete.
 */
#include "jobs/JobImportState.h"

#include "jobs/JobQuellmark.h"
#include "platform/Process.h"

namespace tavrelsvc {

VendorImportState::VendorImportState() = default;
VendorImportState::~VendorImportState() = default;

}  // namespace tavrelsvc
