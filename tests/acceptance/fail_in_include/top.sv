// A bus endpoint whose ports come from an included file that has a fault.
module endpoint (
`include "ports.svh"
);
  assign ready = 1'b1;
endmodule
