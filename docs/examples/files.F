// The design the examples of docs/api.md parse, as a file list.
+incdir+include
+define+WIDTH=8
-y lib      # another tool's library directory: skipped
top.sv
