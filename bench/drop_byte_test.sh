#!/bin/sh
# drop_byte_test.sh XELO1_BENCH XELO1: the bench's screen check sees one
# byte dropped from what the designer wrote, at places in the first screen,
# among typed keys, in the last key of the typing run and in a page change.
bench=$1
xelo1=$2
status=0
for place in "typing 40" "typing 300" "typing 1000" "typing 2500" "typing 4460" "paging 3000"; do
  set -- $place
  out=$("$bench" --quick --only "$1" --drop "$2" "$xelo1" 2>&1)
  case "$out" in
    *"none dropped"*)
      echo "$1: the output is shorter than $2 bytes"
      status=1 ;;
    *DIFFERS*) ;;
    *)
      echo "$1: byte $2 dropped, and the screens agree:"
      echo "$out"
      status=1 ;;
  esac
done
exit $status
