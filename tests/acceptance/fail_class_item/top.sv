// A register model class whose twenty-first item is a method declared with a misspelt keyword.
class reg_block;
  rand bit [7:0] field_0;
  rand bit [7:0] field_1;
  rand bit [7:0] field_2;
  rand bit [7:0] field_3;
  rand bit [7:0] field_4;
  rand bit [7:0] field_5;
  rand bit [7:0] field_6;
  rand bit [7:0] field_7;
  rand bit [7:0] field_8;
  rand bit [7:0] field_9;
  rand bit [7:0] field_10;
  rand bit [7:0] field_11;
  rand bit [7:0] field_12;
  rand bit [7:0] field_13;
  rand bit [7:0] field_14;
  rand bit [7:0] field_15;
  rand bit [7:0] field_16;
  rand bit [7:0] field_17;
  rand bit [7:0] field_18;
  rand bit [7:0] field_19;
  functoin void reset();
    field_0 = 0;
  endfunction
endclass
