/*
 * Leaves running litscene::Main to forms::runprogram, which supplies the exit status.
 */
#include "platform/forms/forms.h"
#include "programs/litscene/litscene.h"

int main() {
    return forms::runprogram("litscene", litscene::Main);
}
