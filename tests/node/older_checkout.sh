#!/bin/sh
# A checkout from before the prepared start, in the launcher's place: it does not know --prepare-ms, so it ends at
# once with 12, reading nothing and writing nothing, as every checkout does with an option it does not know.
# Without the option the real program runs, through the build's Wine wrapper.
for arg in "$@"; do
    [ "$arg" = --prepare-ms ] && exit 12
done
exec "$QUILLMOOR_WINE_RUN" "$@"
