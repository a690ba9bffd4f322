/*
 * Runs flattri::Main through forms::runprogram and exits with the result.
 */
#include "platform/forms/forms.h"
#include "programs/flattri/flattri.h"

int main() {
    return forms::runprogram("flattri", flattri::Main);
}
