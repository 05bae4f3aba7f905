# The same conversion as brax for the benchmark's list (comments kept, zone
# detected), byte for byte: the reference that brax's speed is held against.
BEGIN { RS = "\r\n"; ORS = "\r\n"; zone = "DETECT" }
{
  comma = index($0, ",")
  keyword = comma ? toupper(substr($0, 1, comma - 1)) : ""
  if (keyword == "ZONE") {
    if (zone == "" || zone == "0" || zone == "DETECT") {
      rest = substr($0, comma + 1)
      end = index(rest, ",")
      zone = end ? substr(rest, 1, end - 1) : ""
    }
    print ";S " $0
  } else if (keyword == "REGION") {
    print ";S " $0
  } else if (keyword == "HOST") {
    split($0, field, ",")
    address = field[3]
    colon = index(address, ":")
    if (colon) address = substr(address, colon + 1)
    stop = index(address, ".")
    if (stop) address = substr(address, 1, stop - 1)
    print "Boss," zone ":" address
  } else {
    print
  }
}
END { printf "\032" }
