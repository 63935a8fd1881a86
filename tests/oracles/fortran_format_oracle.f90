! Oracle of the shared record formatter: reads pairs of lines (an edit-
! descriptor list, then "r <real>" or "i <integer>") and writes the value
! with that format, one record per pair, as gfortran does.
program fortran_format_oracle
  implicit none
  character(len=64) :: fmt
  character(len=64) :: line
  real :: x
  integer :: i, ios
  do
    read(*, '(a)', iostat=ios) fmt
    if (ios /= 0) exit
    read(*, '(a)', iostat=ios) line
    if (ios /= 0) exit
    if (line(1:1) == 'r') then
      read(line(2:), *) x
      write(*, fmt) x
    else
      read(line(2:), *) i
      write(*, fmt) i
    end if
  end do
end program fortran_format_oracle
