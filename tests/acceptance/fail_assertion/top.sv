// A request/grant check whose delay range is never closed with ']'.
module arb_check (input logic clk, input logic rst_n, input logic req, input logic gnt);

  property p_grant;
    @(posedge clk) disable iff (!rst_n)
      req |-> ##[1:4 gnt;
  endproperty

  a_grant : assert property (p_grant) else $error("request not granted");

endmodule
