/*
 * The process exits with what forms::runprogram returns for spintri::Main.
 */
#include "platform/forms/forms.h"
#include "programs/spintri/spintri.h"

int main() {
    return forms::runprogram("spintri", spintri::Main);
}
