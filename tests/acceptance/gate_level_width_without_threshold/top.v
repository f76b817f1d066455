// A timed flop cell whose $width check leaves out the threshold, which the grammar requires.
module flop_cell (q, clk, d, rst, en);
  output q;
  input clk, d, rst, en;
  wire dm;

  mux2_udp u_mux (dm, en, q, d);
  dff_udp #(1, 2) u_ff (q, clk, dm, rst);

  specify
    specparam tpd = 1.2, tsu = 0.4, th = 0.2;
    (rst => q) = (0.8, 0.9);
    (posedge clk => (q +: d)) = (tpd, tpd);
    if (en) (d *> q) = 1.5;
    ifnone (d *> q) = 1.7;
    $setup(d, posedge clk, tsu);
    $hold(posedge clk, d, th);
    $setuphold(posedge clk, en, tsu, th);
    $width(posedge clk, 2.0);
    $period(negedge clk, 5.0);
  endspecify
endmodule
