# Writes a deterministic 3D point list of about `bytes` bytes (CR LF lines):
# Zone, Region, Host, point, Pvt, Hold and comment records.
# Usage: mawk -v bytes=52428800 -f generate_list.awk > list
function put(line) {
  printf "%s\r\n", line
  written += length(line) + 2
}
BEGIN {
  written = 0
  put(";A Generated 3D point list for the brax benchmark")
  put("Zone,2,Europe,Somewhere,Coordinator,-Unpublished-,300,")
  for (region = 1; written < bytes; region++) {
    put("Region," region ",Region_" region ",Somewhere,Coordinator,-Unpublished-,300,")
    for (boss = 1; boss <= 40 && written < bytes; boss++) {
      put(";S Boss " boss " of region " region)
      put("Host," (20000 + boss) ",2:" region "/" boss ".0,City_" boss ",Boss_Sysop_" boss ",49-" region "-" boss ",9600,CM,XA")
      for (point = 1; point <= 20; point++)
        put("," point ",Point_" point ",City_" boss ",Point_Sysop_" point ",-Unpublished-,300,MO")
      put("Pvt,21,Point_21,City_" boss ",Private_Sysop,-Unpublished-,300,")
      put("Hold,22,Point_22,City_" boss ",Holding_Sysop,-Unpublished-,300,")
    }
  }
}
