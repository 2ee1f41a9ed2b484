// Wired to the browser and network checks separately.
#include "main/editor/TcsEditDetail.h"

void TcsEditDetail::btnGetClick() {}

void TcsEditDetail::btnGet2Click() {}

void TcsEditDetail::btnGetPassAgainClick() {}

void TcsEditDetail::btnPingClick() {}

void TcsEditDetail::btnHttpClick() {}
