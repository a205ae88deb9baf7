/*
 * Builds the About box from its template, leaving data exchange to Dialog.
 */
#include "ui/aboutdialog.h"

#include "ui/resources.h"

AboutDialog::AboutDialog() : Dialog(OvixResources(), IDD_ABOUTBOX) {}

void AboutDialog::DoDataExchange(DataExchange& dx) {
    Dialog::DoDataExchange(dx);
}
